#pragma once

#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>
#include <ostream>

// GoogleTest prints JSON values in failure messages as their text.
namespace boost::json {

inline void PrintTo(const value& v, std::ostream* os) {
    *os << serialize(v);
}
inline void PrintTo(const object& o, std::ostream* os) {
    *os << serialize(o);
}
inline void PrintTo(const array& a, std::ostream* os) {
    *os << serialize(a);
}

}  // namespace boost::json
