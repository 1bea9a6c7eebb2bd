// Boost.JSON and Boost.URL compiled from their headers, for toolchains without Boost's libraries
// and for the Linux release build, whose code is laid out function by function.
#include <boost/json/src.hpp>
#include <boost/url/src.hpp>
