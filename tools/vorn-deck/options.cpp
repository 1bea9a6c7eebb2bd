/*
 * Turns the command line into Options and holds the help text for it. Arguments are read from left
 * to right over the defaults the caller passes in; a repeated option overwrites the earlier value,
 * except --layout, which appends. The language and the model are checked against the tables of
 * known ones. Wrong input throws std::invalid_argument, so no half-read Options reaches the
 * caller.
 */
#include "options.hpp"

#include <charconv>
#include <stdexcept>

#include "device_models.hpp"
#include "host_languages.hpp"

namespace vorn_deck {

Options parse_options(const std::vector<std::string>& args, Options options) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        // Calling this also steps i past the value, so a branch must call it just once. name was
        // bound before the step, so messages still name the option. The next argument is taken as
        // it is: "--data --reset" sets the folder to "--reset".
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw std::invalid_argument(name + " needs a value");
            return args[++i];
        };
        if (name == "--plugin") {
            options.plugin_dir = value();
        } else if (name == "--layout") {
            options.layouts.emplace_back(value());
        } else if (name == "--data") {
            options.data_dir = value();
        } else if (name == "--page") {
            options.page_dir = value();
        } else if (name == "--screenshot") {
            options.screenshot = std::filesystem::path(value());
        } else if (name == "--port") {
            const std::string& text = value();
            unsigned port = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
            // from_chars takes no plus sign or leading space, and end must reach the end of the
            // text: "80x" stops early, "" sets ec, and "70000" parses but exceeds 65535.
            if (ec != std::errc{} || end != text.data() + text.size() || port > 65535) {
                throw std::invalid_argument("--port takes a port number, not " + text);
            }
            options.port = static_cast<unsigned short>(port);
        } else if (name == "--language") {
            options.language = value();
            if (!is_host_language(options.language)) {
                std::string known;
                for (const auto& language : host_languages) {
                    known += (known.empty() ? "" : ", ") + std::string(language.tag);
                }
                throw std::invalid_argument("--language takes one of " + known + ", not " +
                                            options.language);
            }
        } else if (name == "--model") {
            options.model = value();
            if (!find_model(options.model)) {
                std::string known;
                for (const auto& model : device_models) {
                    known += (known.empty() ? "" : " or ") + std::string(model.id);
                }
                throw std::invalid_argument("--model takes " + known + ", not " + options.model);
            }
        } else if (name == "--reset") {
            options.reset = true;
        } else if (name == "--help" || name == "-h") {
            // Parsing goes on after this, so an unknown option later on the line still throws.
            options.help = true;
        } else {
            throw std::invalid_argument("unknown option " + name);
        }
    }
    return options;
}

// The languages and models are written out by hand here, while the error messages of parse_options
// are built from the tables, so a new table entry needs an edit in this text too.
std::string usage() {
    return R"(usage: vorn-deck [options]
Runs the plugin against a simulated Stream Deck shown in the browser.
  --plugin DIR       the plugin folder (default: this build's)
  --model MODEL      the device shown at start: xl (the default; 32 keys) or plus (8 keys,
                     4 dials and a touch strip); the page's menu changes it
  --layout FILE      a device's first layout, for the model the file names (default: every
                     action placed)
  --data DIR         where the deck, its settings and the local CA are kept
  --port N           the page's port on 127.0.0.1 (default: the last one, else a free one)
  --reset            forget the stored deck and settings, start from the layout
  --language TAG     the host's language: en, de, fr, es, ja, ko, zh_CN or zh_TW (default: en;
                     the page's menu changes it)
  --screenshot FILE  render the page headless once the demo data has arrived, then exit
  --page DIR         the page's files
)";
}

}  // namespace vorn_deck
