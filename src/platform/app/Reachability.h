// Network reachability as the operating system reports it: whether a route out exists, never whether a
// server answers (no connection is tried). The start-up scene polls it every frame, so the answer is
// cached for a second of real time. Used by ApplicationSystem; tests and scenarios override it there.
#pragma once

#include <string_view>

namespace wf {

enum class NetworkReachability {
  NotReachable,
  ReachableViaCarrierDataNetwork,  // a mobile data interface (rmnet, wwan, ppp) is the way out
  ReachableViaLocalAreaNetwork     // any other way out (ethernet, wifi, a VPN)
};

const char* ToString(NetworkReachability value);
// "NotReachable", "ReachableViaCarrierDataNetwork", "ReachableViaLocalAreaNetwork"; false when unknown.
bool ParseReachability(std::string_view text, NetworkReachability& out);

namespace detail {
// What the OS reports now, from the kernel's routing table (a default route) and the interface list
// (an interface that is up and running and not loopback). Reads `routeFile` (normally /proc/net/route).
NetworkReachability QueryOsReachability(const char* routeFile = "/proc/net/route");
// The default-route part alone, over the text of a route table in /proc/net/route format. Returns the
// interface name of the first up default route, or empty.
std::string_view DefaultRouteInterface(std::string_view routeTable);
}  // namespace detail

}  // namespace wf
