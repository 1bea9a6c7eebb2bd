// Boost.JSON and Boost.URL compiled from their headers, for toolchains without Boost's libraries.
#include <boost/json/src.hpp>
#include <boost/url/src.hpp>
