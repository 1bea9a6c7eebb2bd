#pragma once

#include <string>

namespace plugin::files {

// The complete bytes of the shipped item frames, equipped mark and metrics shadow. Each file is
// read once per process, on first use, under a one-time guard (several tasks may ask at once);
// the bytes never change afterwards. Any thread. An unreadable file stops the process.
const std::string& EXOTIC_FRAME_PNG();     // "./images/item/exotic.png"
const std::string& LEGENDARY_FRAME_PNG();  // "./images/item/legendary.png"
const std::string& EQUIPPED_MARK_PNG();    // "./images/item/equipped-mark.png"
const std::string& SHADOW_PNG();           // "./images/shadow.png"

}  // namespace plugin::files
