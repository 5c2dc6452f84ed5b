#include "platform/app/Reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <fstream>
#include <sstream>
#include <string>

namespace wf {

const char* ToString(NetworkReachability value) {
  switch (value) {
    case NetworkReachability::NotReachable:
      return "NotReachable";
    case NetworkReachability::ReachableViaCarrierDataNetwork:
      return "ReachableViaCarrierDataNetwork";
    case NetworkReachability::ReachableViaLocalAreaNetwork:
      return "ReachableViaLocalAreaNetwork";
  }
  return "NotReachable";
}

bool ParseReachability(std::string_view text, NetworkReachability& out) {
  for (auto value : {NetworkReachability::NotReachable, NetworkReachability::ReachableViaCarrierDataNetwork,
                     NetworkReachability::ReachableViaLocalAreaNetwork}) {
    if (text == ToString(value)) {
      out = value;
      return true;
    }
  }
  return false;
}

namespace detail {
namespace {

bool IsCarrierInterface(std::string_view name) {
  for (std::string_view prefix : {"rmnet", "wwan", "ppp", "ccmni", "pdp"})
    if (name.substr(0, prefix.size()) == prefix) return true;
  return false;
}

NetworkReachability Classify(std::string_view interfaceName) {
  return IsCarrierInterface(interfaceName) ? NetworkReachability::ReachableViaCarrierDataNetwork
                                           : NetworkReachability::ReachableViaLocalAreaNetwork;
}

}  // namespace

std::string_view DefaultRouteInterface(std::string_view table) {
  // Columns: Iface Destination Gateway Flags ...; destination 00000000 is the default route and flag
  // bit 0x1 (RTF_UP) says it is in use. The first line is the header.
  size_t lineStart = table.find('\n');
  while (lineStart != std::string_view::npos && lineStart + 1 < table.size()) {
    const size_t begin = lineStart + 1;
    const size_t end = table.find('\n', begin);
    const std::string_view line = table.substr(begin, end == std::string_view::npos ? end : end - begin);
    lineStart = end;
    std::istringstream fields{std::string(line)};
    std::string iface, destination, gateway, flags;
    if (!(fields >> iface >> destination >> gateway >> flags)) continue;
    unsigned long flagBits = 0;
    try {
      flagBits = std::stoul(flags, nullptr, 16);
    } catch (...) {
      continue;
    }
    if (destination == "00000000" && (flagBits & 0x1) && iface != "lo")
      return line.substr(line.find(iface), iface.size());
  }
  return {};
}

NetworkReachability QueryOsReachability(const char* routeFile) {
  if (std::ifstream in{routeFile}) {
    std::stringstream text;
    text << in.rdbuf();
    const std::string table = text.str();
    if (std::string_view iface = DefaultRouteInterface(table); !iface.empty()) return Classify(iface);
  }
  // No default route (or no /proc): an interface that is up, running and not loopback with an address
  // still counts, as on a phone that has a link but routes through a policy table.
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
  NetworkReachability result = NetworkReachability::NotReachable;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr || !a->ifa_name) continue;
    const int family = a->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    const unsigned flags = a->ifa_flags;
    if ((flags & IFF_LOOPBACK) || !(flags & IFF_UP) || !(flags & IFF_RUNNING)) continue;
    result = Classify(a->ifa_name);
    if (result == NetworkReachability::ReachableViaLocalAreaNetwork) break;  // prefer the local network
  }
  freeifaddrs(list);
  return result;
}

}  // namespace detail
}  // namespace wf
