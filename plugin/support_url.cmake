# The manifest's SupportURL member, from the build setting VORN_SUPPORT_URL (the page the host's
# help button above a settings page opens). Runs in a configure step and in script mode (its
# test), so it holds nothing but the function.

# Sets `out` to what follows the member before SupportURL in manifest.json.in: a line break and
# the member, or nothing when `url` is empty, so that no manifest names an address nobody chose.
# An address that is not a plain http or https address (no space, quote or backslash, which
# would break the JSON text) stops the configuration.
function(vorn_support_url_member out url)
    if(url STREQUAL "")
        set(${out} "" PARENT_SCOPE)
        return()
    endif()
    if(NOT url MATCHES "^https?://[^/\"\\\\ \t\r\n]+(/[^\"\\\\ \t\r\n]*)?$")
        message(FATAL_ERROR "VORN_SUPPORT_URL is not an http or https address: ${url}")
    endif()
    set(${out} "\n  \"SupportURL\": \"${url}\"," PARENT_SCOPE)
endfunction()
