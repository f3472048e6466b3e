#include "gauss_table_reader.hpp"

#include <string>

#include "input_checks.hpp"

void read_gauss_table(InputUnit& gauss, GaussCounts& NG, GaussTable& XG, GaussTable& WG) {
    constexpr int kSetsRead = 3;
    for (int s = 1; s <= kSetsRead; ++s) {
        std::string set = std::to_string(s);
        free_format_read(gauss, {integer_item(NG(s), "NG(" + set + ")")});
        check_gauss_count(s, NG);
        for (int j = 1; j <= NG(s) / 2; ++j) {
            std::string node = std::to_string(j);
            node += "," + set + ")";
            free_format_read(gauss, {real_item(XG(j, s), "XG(" + node),
                                     real_item(WG(j, s), "WG(" + node)});
            check_gauss_abscissa(j, s, XG);
            XG(NG(s) + 1 - j, s) = -XG(j, s);
            WG(NG(s) + 1 - j, s) = WG(j, s);
        }
    }
}
