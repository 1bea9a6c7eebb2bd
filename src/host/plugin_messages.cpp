/*
 * Recognises plugin-wide messages by which keys the JSON object holds; their values are not looked
 * at, so "resetAll": false counts too.
 */
#include "host/plugin_messages.hpp"

namespace plugin::host {

bool is_plugin_message(const boost::json::value& payload) {
    const boost::json::object* object = payload.if_object();
    if (!object || object->contains("action")) return false;
    return object->contains("resetAll") ||
           (object->contains("authorization") && object->contains("code")) ||
           object->contains("grayscale") || object->contains("setUpDeck");
}

}  // namespace plugin::host
