#include "ads/AddIds.h"

// The build passes the key to this one file (CMakeLists.txt), so changing it rebuilds nothing else.
#ifndef WF_AD_NETWORK_APP_KEY
#define WF_AD_NETWORK_APP_KEY ""
#endif

namespace wf {

std::string AddIds::adNetworkAppKey = WF_AD_NETWORK_APP_KEY;

}  // namespace wf
