#pragma once
// Reading of the quadrature table "gauss.qua".

#include "free_format_reader.hpp"
#include "solver_tables.hpp"
#include "warning_sink.hpp"

namespace terl::classic {

// Reads Gauss sets 1 to 3 from `gauss`: per set one read of the node count NG(s), then NG(s)/2
// reads of an abscissa and its weight; pair j goes to node j and its mirror (-XG, same WG) to
// node NG(s)+1-j. Sets 4 and 5 stay empty. Refuses a count that is not even from 2 to 10 and
// an abscissa outside -1 to 1 as soon as they are read; a line whose ignored rest begins with
// a number goes to `warn`. Out: NG, XG, WG.
void read_gauss_table(InputUnit& gauss, GaussCounts& NG, GaussTable& XG, GaussTable& WG,
                      const WarningSink& warn);

}  // namespace terl::classic
