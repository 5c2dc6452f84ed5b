// Audio sources over real frames of a World with the null output: playback positions, ends, pausing,
// one-shots, the volume-of-every-source call, the voices handed to the output, and scene data fields.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

// A clip of exactly `seconds` (1 kHz sample rate keeps the sample count exact).
std::shared_ptr<AudioClip> ToneClip(float seconds, std::string name = "tone") {
  // The sample count is rounded, not truncated, so a float product just below a whole number
  // doesn't lose a sample: 0.4 s gives 400 samples.
  const int rate = 1000;
  std::vector<float> samples(static_cast<size_t>(std::lround(seconds * rate)));
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = 0.5f * std::sin(0.3f * static_cast<float>(i));
  return std::make_shared<AudioClip>(std::move(name), std::move(samples), rate);
}

class AudioFixture : public ::testing::Test {
 protected:
  AudioSource& AddSource(const char* name = "Speaker") {
    auto& source = world.CreateObject(name).AddComponent<AudioSource>();
    return source;
  }
  // Reads dt at the time of the call, so a test can change the frame length before it runs any
  // frames.
  void Frames(int count) {
    for (int i = 0; i < count; ++i)
      world.Step(dt);
  }

  // Must be declared before audio, whose initializer uses it. Fetching the audio system here also
  // means it exists before a test body loads a scene.
  World world;
  AudioSystem& audio = world.GetSystem<AudioSystem>();
  float dt = 0.05f;
};

struct EndCase {
  const char* label;
  bool oneShot;
  float length;  // s
  float pitch;
  float dt;  // s per frame
};

// GoogleTest finds this by argument-dependent lookup and prints the label for a parameter, where
// it would otherwise dump the raw bytes of the struct.
void PrintTo(const EndCase& c, std::ostream* os) {
  *os << c.label;
}

class PlaybackEnds : public AudioFixture, public ::testing::WithParamInterface<EndCase> {};

// A non-looping sound plays for length / pitch seconds of real frames, then isPlaying turns false.
TEST_P(PlaybackEnds, AfterItsLengthOverPitch) {
  const EndCase& c = GetParam();
  dt = c.dt;
  AudioSource& source = AddSource();
  source.pitch = c.pitch;
  if (c.oneShot) {
    source.PlayOneShot(ToneClip(c.length));
  } else {
    source.clip = ToneClip(c.length);
    source.Play();
  }
  // For clipFast this is 0.5 / 2 / 0.05 = 5 frames, for oneShotFast 1.2 / 1.5 / 0.02 = 40.
  // Rounding absorbs the float error of the divisions.
  const int framesToEnd = static_cast<int>(std::lround(c.length / c.pitch / c.dt));
  // The checks fall one frame before and one frame after the computed end. The exact frame is left
  // out because float rounding may decide it either way.
  Frames(framesToEnd - 1);
  EXPECT_TRUE(source.isPlaying()) << "one frame before the end";
  if (!c.oneShot) {
    // time() counts seconds within the clip, so it moves at pitch times real time: clipFast stands
    // at 4 * 0.05 * 2 = 0.4 s here.
    EXPECT_NEAR(source.time(), c.dt * c.pitch * static_cast<float>(framesToEnd - 1), 1e-3f);
  }
  Frames(2);
  EXPECT_FALSE(source.isPlaying()) << "one frame after the end";
  EXPECT_EQ(source.time(), 0.0f);
  EXPECT_EQ(source.oneShotCount(), 0);
  EXPECT_TRUE(audio.voices().empty());
}

// The labels also become part of the test names, so they must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Sources, PlaybackEnds,
                         ::testing::Values(EndCase{"clip", false, 0.5f, 1.0f, 0.05f},
                                           EndCase{"clipFast", false, 0.5f, 2.0f, 0.05f},
                                           EndCase{"clipSlow", false, 0.5f, 0.5f, 0.1f},
                                           EndCase{"oneShot", true, 0.5f, 1.0f, 0.05f},
                                           EndCase{"oneShotFast", true, 1.2f, 1.5f, 0.02f}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(AudioFixture, LoopingClipKeepsPlayingAndWrapsUntilStopped) {
  AudioSource& source = AddSource();
  source.clip = ToneClip(0.4f);
  source.loop = true;
  source.Play();
  Frames(30);  // 1.5 s: almost four times round
  EXPECT_TRUE(source.isPlaying());
  // 1.5 s is 3.75 rounds of a 0.4 s clip, which leaves the position at 0.3 s.
  EXPECT_NEAR(source.time(), std::fmod(1.5f, 0.4f), 1e-3f);
  source.Stop();
  EXPECT_FALSE(source.isPlaying());
  EXPECT_EQ(source.time(), 0.0f);
  // The source itself reports the stop at once; the frame lets the voice list catch up.
  Frames(1);
  EXPECT_TRUE(audio.voices().empty());
}

TEST_F(AudioFixture, PauseKeepsPositionAndPlayOrUnPauseResumes) {
  AudioSource& source = AddSource();
  source.clip = ToneClip(2.0f);
  source.Play();
  source.PlayOneShot(ToneClip(1.0f));
  Frames(4);  // 0.2 s
  source.Pause();
  EXPECT_FALSE(source.isPlaying());
  EXPECT_TRUE(source.isPaused());
  Frames(20);  // 1 s: the one-shot would have ended had it run
  EXPECT_NEAR(source.time(), 0.2f, 1e-4f);
  EXPECT_EQ(source.oneShotCount(), 1);
  // Paused sounds stay in the voice list and are marked as paused, so the output can tell them
  // from sounds that have ended.
  ASSERT_EQ(audio.voices().size(), 2u);
  EXPECT_TRUE(audio.voices()[0].paused);

  source.UnPause();
  Frames(2);
  EXPECT_TRUE(source.isPlaying());
  // The position goes on from 0.2 s by two frames of 0.05 s; the second spent paused is not made
  // up.
  EXPECT_NEAR(source.time(), 0.3f, 1e-4f);

  // Play on a paused source with the same clip resumes; with another clip it starts that one afresh.
  source.Pause();
  source.Play();
  EXPECT_NEAR(source.time(), 0.3f, 1e-4f);
  source.Pause();
  // The new clip has the same length but is another object, so it is the clip's identity that
  // decides between resuming and starting over.
  source.clip = ToneClip(2.0f, "other");
  source.Play();
  EXPECT_EQ(source.time(), 0.0f);
  EXPECT_TRUE(source.isPlaying());
}

TEST_F(AudioFixture, StopEndsTheClipAndEveryOneShot) {
  AudioSource& source = AddSource();
  source.clip = ToneClip(2.0f);
  source.Play();
  source.PlayOneShot(ToneClip(1.0f));
  source.PlayOneShot(ToneClip(1.0f));
  Frames(2);
  // One voice for the clip and one for each of the two one-shots.
  EXPECT_EQ(audio.voices().size(), 3u) << "one-shots overlap instead of replacing each other";
  source.Stop();
  EXPECT_FALSE(source.isPlaying());
  EXPECT_EQ(source.oneShotCount(), 0);
}

// Audio runs on real time: a paused game (time scale 0) does not hold positions.
TEST_F(AudioFixture, PositionsAdvanceOnRealTimeWhileTheGameIsPaused) {
  AudioSource& source = AddSource();
  source.clip = ToneClip(3.0f);
  source.Play();
  world.time().timeScale = 0;
  // Each step still passes 0.05 s of real time, so ten frames move the clip by 0.5 s although game
  // time stands still.
  Frames(10);
  EXPECT_NEAR(source.time(), 0.5f, 1e-4f);
}

TEST_F(AudioFixture, PlayOnAwakeStartsOnlyTheFirstTimeTheSourceIsEnabled) {
  SceneObject& speaker = world.CreateObject("Speaker");
  // The object is switched off before the source is added, so the clip can be assigned before the
  // source is first enabled. On an active object that moment would pass with no clip to play.
  speaker.SetActive(false);
  AudioSource& source = speaker.AddComponent<AudioSource>();
  source.clip = ToneClip(5.0f);
  EXPECT_FALSE(source.isPlaying());
  speaker.SetActive(true);
  // Activation starts the sound directly; no frame has to run in between.
  EXPECT_TRUE(source.isPlaying());

  speaker.SetActive(false);  // deactivating silences it
  EXPECT_FALSE(source.isPlaying());
  speaker.SetActive(true);
  // The automatic start is used up by the first activation, so showing the object again leaves it
  // silent until something calls Play.
  EXPECT_FALSE(source.isPlaying());

  AudioSource& quiet = world.CreateObject("Quiet").AddComponent<AudioSource>();
  quiet.playOnAwake = false;
  quiet.clip = ToneClip(1.0f);
  quiet.SetEnabled(false);
  quiet.SetEnabled(true);
  EXPECT_FALSE(quiet.isPlaying());
  quiet.SetEnabled(false);
  quiet.Play();  // a disabled source cannot play
  quiet.PlayOneShot(ToneClip(1.0f));
  EXPECT_FALSE(quiet.isPlaying());
}

TEST_F(AudioFixture, VolumeOfAllActiveSourcesSkipsInactiveAndDisabledOnes) {
  AudioSource& active = AddSource("Active");
  AudioSource& onInactiveObject = AddSource("Hidden");
  AudioSource& disabled = AddSource("Disabled");
  onInactiveObject.object().SetActive(false);
  disabled.SetEnabled(false);
  SceneObject& parent = world.CreateObject("Parent");
  AudioSource& underInactiveParent = world.CreateObject("Child", parent).AddComponent<AudioSource>();
  parent.SetActive(false);

  // The return value is the number of sources changed, here one of four. The others keep the
  // default volume of 1, whether switched off themselves, by their object or by its parent.
  EXPECT_EQ(audio.SetVolumeOfAllActiveSources(0.0f), 1);
  EXPECT_EQ(active.volume, 0.0f);
  EXPECT_EQ(onInactiveObject.volume, 1.0f);
  EXPECT_EQ(disabled.volume, 1.0f);
  EXPECT_EQ(underInactiveParent.volume, 1.0f);

  // A source that appears later follows the next call; a destroyed one is simply gone.
  AudioSource& late = AddSource("Late");
  world.Destroy(active.object());
  // The frame completes the destruction, so the next count covers only the late source. The
  // reference "active" must not be used from here on.
  Frames(1);
  EXPECT_EQ(audio.SetVolumeOfAllActiveSources(0.25f), 1);
  EXPECT_EQ(late.volume, 0.25f);
}

TEST_F(AudioFixture, VoicesCarryGainPitchAndPlacementToTheOutput) {
  SceneObject& ears = world.CreateObject("Camera");
  ears.AddComponent<AudioListener>();
  ears.transform().SetPosition({1, 2, 3});

  AudioSource& music = AddSource("Music");
  music.clip = ToneClip(4.0f);
  music.volume = 0.5f;
  music.loop = true;
  music.Play();
  AudioSource& gun = AddSource("Gun");
  gun.transform().SetPosition({10, 0, 0});
  gun.spatialBlend = 1;
  gun.pitch = 0.9f;
  gun.volume = 0.5f;
  // The scale may exceed 1: the voice's gain is source volume times scale, 0.5 * 1.6 = 0.8.
  gun.PlayOneShot(ToneClip(1.0f), 1.6f);  // a scale that lifts a half-volume source to 0.8
  audio.SetListenerVolume(0.7f);
  Frames(1);

  // Voices come in the order in which the sources were created, music first. The size is asserted
  // because the references below would be invalid on a shorter list.
  ASSERT_EQ(audio.voices().size(), 2u);
  const AudioVoice& m = audio.voices()[0];
  const AudioVoice& g = audio.voices()[1];
  // The listener volume of 0.7 is not folded into the gain; the output gets it separately with the
  // listener, as checked at the end of this test.
  EXPECT_FLOAT_EQ(m.gain, 0.5f);
  EXPECT_TRUE(m.loop);
  EXPECT_FALSE(m.spatial);
  EXPECT_FLOAT_EQ(g.gain, 0.8f);
  EXPECT_FLOAT_EQ(g.pitch, 0.9f);
  EXPECT_TRUE(g.spatial);
  EXPECT_EQ(g.position, Vec3(10, 0, 0));
  // After one frame the offset is 0.05 * 0.9 = 0.045 s, measured within the clip and so scaled by
  // pitch.
  EXPECT_NEAR(g.offset, 0.05f * 0.9f, 1e-5f);
  EXPECT_EQ(audio.listener(), ears.GetComponent<AudioListener>());

  // Mute silences without stopping; a restart is a new voice for the output.
  const uint64_t firstId = m.id;
  music.mute = true;
  Frames(1);
  EXPECT_EQ(audio.voices()[0].gain, 0.0f);
  EXPECT_TRUE(music.isPlaying());
  // Play on a clip that is already running starts it over, unlike Play on a paused one. The
  // changed id lets the output tell a restart from a voice that merely continues.
  music.Play();
  Frames(1);
  EXPECT_NE(audio.voices()[0].id, firstId);
  EXPECT_EQ(audio.output().name(), "null");
  // The cast is unchecked and relies on the output being the null one, which the name above
  // confirms.
  const auto& null = static_cast<NullAudioOutput&>(audio.output());
  // The muted music still counts as a voice, next to the gun's one-shot, which has run for only
  // three of its twenty frames.
  EXPECT_EQ(null.lastVoiceCount(), 2u);
  EXPECT_FLOAT_EQ(null.lastListener().volume, 0.7f);
  EXPECT_EQ(null.lastListener().position, Vec3(1, 2, 3));
}

// Returns the directory, not the file, because callers make it the asset root and load the scene
// by its relative name. The caller also removes the directory when done.
fs::path WriteScene(const std::string& file, const std::string& text) {
  fs::path dir = fs::temp_directory_path() / ("wf_audio_scene_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / file) << text;
  return dir;
}

// The audio system must exist before a scene loads, so that "synth:" clip paths resolve.
TEST_F(AudioFixture, SceneDataSetsEveryFieldAndStartsPlayOnAwakeSources) {
  const fs::path dir = WriteScene("Yard.json", R"({"kind": "scene", "name": "Yard", "objects": [
    {"name": "Camera", "components": [{"type": "AudioListener"}]},
    {"name": "Music", "components": [{"type": "AudioSource", "clip": "synth:music_loop", "volume": 0.6,
      "loop": true}]},
    {"name": "Gorilla", "components": [{"type": "AudioSource", "clip": "synth:roar", "pitch": 1.5,
      "spatialBlend": 1, "minDistance": 2, "maxDistance": 40, "playOnAwake": false, "mute": true}]}]})");
  world.assets().SetRoot(dir);
  Diagnostics diagnostics;
  ASSERT_TRUE(world.scenes().LoadNow("Yard.json", diagnostics)) << diagnostics.ToString();
  Frames(2);

  AudioSource* music = world.Find("Music")->GetComponent<AudioSource>();
  AudioSource* gorilla = world.Find("Gorilla")->GetComponent<AudioSource>();
  // The later checks dereference both sources and their clips, so the test stops here if one is
  // missing.
  ASSERT_TRUE(music && gorilla && music->clip && gorilla->clip);
  EXPECT_EQ(music->clip->name(), "music_loop");
  EXPECT_EQ(music->clip, audio.Clip("music_loop")) << "scene data and code share one clip";
  EXPECT_FLOAT_EQ(music->volume, 0.6f);
  EXPECT_TRUE(music->loop);
  EXPECT_TRUE(music->isPlaying());
  // Two frames of 0.05 s: the music has been running since the scene was loaded, with no call to
  // Play.
  EXPECT_NEAR(music->time(), 0.1f, 1e-4f);
  EXPECT_EQ(gorilla->clip->name(), "roar");
  EXPECT_FLOAT_EQ(gorilla->pitch, 1.5f);
  EXPECT_FLOAT_EQ(gorilla->spatialBlend, 1.0f);
  EXPECT_FLOAT_EQ(gorilla->minDistance, 2.0f);
  EXPECT_FLOAT_EQ(gorilla->maxDistance, 40.0f);
  EXPECT_TRUE(gorilla->mute);
  EXPECT_FALSE(gorilla->isPlaying());
  EXPECT_NE(audio.listener(), nullptr);
  fs::remove_all(dir);
}

TEST_F(AudioFixture, SceneDataWithOutOfRangeValuesOrUnknownClipsIsRejected) {
  struct Case {
    const char* fields;
    const char* message;
  };
  // Each case puts one fault into an otherwise valid scene, together with a part of the message
  // that must name it.
  const Case cases[] = {
      {R"("volume": 2)", "volume must be 0..1"},
      {R"("minDistance": 5, "maxDistance": 1)", "minDistance <= maxDistance"},
      {R"("clip": "synth:whistle")", "whistle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    const fs::path dir = WriteScene("Bad.json", std::string(R"({"kind": "scene", "name": "Bad", "objects": [
      {"name": "Speaker", "components": [{"type": "AudioSource", )") +
                                                    c.fields + "}]}]}");
    world.assets().SetRoot(dir);
    Diagnostics diagnostics;
    EXPECT_FALSE(world.scenes().LoadNow("Bad.json", diagnostics));
    // Failure alone would not be enough, since a missing file or broken JSON would also fail; the
    // text shows that the intended check refused the scene.
    EXPECT_NE(diagnostics.ToString().find(c.message), std::string::npos) << diagnostics.ToString();
    fs::remove_all(dir);
  }
}

TEST_F(AudioFixture, PlayClipAtPointPlacesASoundOfItsOwnThatEndsAfterItsLifetime) {
  struct Case {
    const char* name;
    float lifetime;  // asked for; below 0: the clip's length + 0.1 s
    float expected;  // s the sound's object lives
  };
  // With -1 the lifetime comes from the clip: 0.5 + 0.1 = 0.6 s. With 2.0 the object must outlive
  // its half-second sound, so the lifetime decides its end, not the end of playback.
  const Case cases[] = {
      {"given lifetime", 2.0f, 2.0f},
      {"clip length and a little", -1, 0.6f},
  };
  auto clip = ToneClip(0.5f, "bang");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClipAtPoint how;
    how.objectName = "Bang";
    how.layer = 2;
    how.spatialBlend = 1;
    how.lifetime = c.lifetime;
    AudioSource* source = AudioSource::PlayClipAtPoint(world, clip, {1, 2, 3}, how);
    ASSERT_NE(source, nullptr);
    SceneObject& sound = source->object();
    EXPECT_EQ(sound.name(), "Bang");
    EXPECT_EQ(sound.layer(), 2);
    EXPECT_EQ(sound.transform().position(), Vec3(1, 2, 3));
    EXPECT_EQ(source->spatialBlend, 1.0f);
    EXPECT_EQ(source->oneShotCount(), 1);
    // A Ref turns false when its object is destroyed, so it can be tested afterwards. The plain
    // references "sound" and "source" dangle by then and must not be used after the frames below.
    Ref<SceneObject> alive(sound);
    Frames(static_cast<int>((c.expected - 0.1f) / dt));
    EXPECT_TRUE(alive) << "gone early";
    // The first run stops about 0.1 s before the expected end. These 0.2 s carry it past that, and
    // the extra frame makes up for one lost when the divisions truncate.
    Frames(static_cast<int>(0.2f / dt) + 1);
    EXPECT_FALSE(alive);
  }
  EXPECT_EQ(AudioSource::PlayClipAtPoint(world, nullptr, {0, 0, 0}), nullptr);
  EXPECT_EQ(world.Find("OneShotSound"), nullptr) << "no clip, no object";
}

}  // namespace
}  // namespace wf
