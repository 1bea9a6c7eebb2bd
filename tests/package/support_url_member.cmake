# Writes what plugin/support_url.cmake makes of the address URL, between brackets, on standard
# error (message); the package tests run it:
#   cmake -DURL=https://help.example/vorn -P support_url_member.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../plugin/support_url.cmake)
vorn_support_url_member(member "${URL}")
message("[${member}]")
