/*
 * Fills three quadrature sets from the table, with half the nodes of each read and the other half
 * mirrored. Each value goes straight into its table and is checked there, using the place its read
 * returned for the message.
 */
#include "gauss_table_reader.hpp"

#include <string>

#include "input_checks.hpp"

namespace terl::classic {

void read_gauss_table(InputUnit& gauss, GaussCounts& NG, GaussTable& XG, GaussTable& WG,
                      const WarningSink& warn) {
    constexpr int kSetsRead = 3;
    for (int s = 1; s <= kSetsRead; ++s) {
        const std::string set = " of set " + std::to_string(s);
        ReadResult count = free_format_read(gauss, "the node count" + set,
                                            {integer_item(NG(s), "node count" + set)});
        if (!count.warning.empty()) warn(count.warning);
        // Must come before the node loop, whose table indices are derived from this count.
        check_gauss_count(s, NG, count.places[0]);
        for (int j = 1; j <= NG(s) / 2; ++j) {
            const std::string node = " of node " + std::to_string(j) + set;
            ReadResult pair = free_format_read(gauss, "the abscissa and weight" + node,
                                               {real_item(XG(j, s), "abscissa" + node),
                                                real_item(WG(j, s), "weight" + node)});
            if (!pair.warning.empty()) warn(pair.warning);
            check_gauss_abscissa(j, s, XG, pair.places[0]);
            // With NG(s) = 4, pairs 1 and 2 also fill nodes 4 and 3.
            XG(NG(s) + 1 - j, s) = -XG(j, s);
            WG(NG(s) + 1 - j, s) = WG(j, s);
        }
    }
}

}  // namespace terl::classic
