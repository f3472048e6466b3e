# A dependency that is missing stops the configuration with the Debian package that provides
# it, and for an optional part with the option that leaves the part out.
#   terl_require(<found> <what> <part> <debian-package>)
# <part> is "terl" for what the library and terlfile need, else the option of the part.
function(terl_require found what part package)
  if(found)
    return()
  endif()
  if(part STREQUAL "terl")
    set(way_out "")
  else()
    set(way_out ", or configure with -D${part}=OFF")
  endif()
  message(FATAL_ERROR "${part} needs ${what}: install the Debian package ${package}${way_out}")
endfunction()
