/*
 * Registers the listener as a component without described fields.
 */
#include "platform/audio/AudioListener.h"

#include "platform/core/TypeRegistry.h"

namespace wf {

void AudioListener::Describe(Describer<AudioListener>&) {}

WF_REGISTER_COMPONENT(AudioListener, Component)

}  // namespace wf
