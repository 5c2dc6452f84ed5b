# The ad network's app key is a build setting: -DWF_AD_NETWORK_APP_KEY=0a1b2c3d. It must be empty or
# 8 lowercase hexadecimal digits. No key is built in: the default is empty, which builds a game that
# never initialises the ad SDK (interstitial requests show the game's own promotional panel).
#
# `cmake -DWF_AD_NETWORK_APP_KEY=... -P cmake/AdNetworkAppKey.cmake` checks one value alone; the tests
# run it that way.

function(wf_check_ad_network_app_key key)
  if(key STREQUAL "")
    return()
  endif()
  # CMake's regular expressions have no {8}.
  set(hex "[0-9a-f]")
  if(NOT key MATCHES "^${hex}${hex}${hex}${hex}${hex}${hex}${hex}${hex}$")
    message(FATAL_ERROR
      "WF_AD_NETWORK_APP_KEY must be empty or 8 lowercase hexadecimal digits, such as 0a1b2c3d; got "
      "\"${key}\". Pass the ad network's key with -DWF_AD_NETWORK_APP_KEY=..., or leave it empty to build "
      "without ads.")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  wf_check_ad_network_app_key("${WF_AD_NETWORK_APP_KEY}")
endif()
