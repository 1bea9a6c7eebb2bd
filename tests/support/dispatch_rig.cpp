/*
 * Turns host frames into events and runs their handlers on the test's own thread, with time moving
 * only through the manual clock.
 */
#include "support/dispatch_rig.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <exception>
#include <string>

#include "host/dispatch.hpp"
#include "host/dispatch_link.hpp"

namespace plugin::test {

host::HostEvent DispatchRig::arrive(std::string_view text) {
    auto event = host::decode_event(text);
    EXPECT_TRUE(event) << text;
    // The failure above is not fatal, so a frame that does not decode yields an empty event.
    if (!event) return {};
    host::DispatchLink(link).stamp_arrival(*event);
    return std::move(*event);
}

void DispatchRig::start(host::HostEvent event) {
    boost::asio::co_spawn(io, host::handle_event(std::move(event), link, rig.web_app, registry),
                          [](std::exception_ptr e) {
                              if (e) std::rethrow_exception(e);
                          });
    run();
}

void DispatchRig::dispatch(std::string_view text) {
    start(arrive(text));
}

void DispatchRig::run() {
    // A poll() that runs out of work stops the context, and a stopped one runs nothing more.
    io.restart();
    io.poll();
}

void DispatchRig::advance(std::chrono::milliseconds by) {
    clock->advance(by);
    run();
}

}  // namespace plugin::test
