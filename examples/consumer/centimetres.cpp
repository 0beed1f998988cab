// The installed components griv::fit and griv::datum_grid: a rigid fit on
// four control points whose targets lie 0.100 m east and 0.050 m north of
// the library's conversion, and a grid file that is not there.
#include <griv/datum_grid.hpp>
#include <griv/fit.hpp>

#include <cstdio>
#include <tuple>
#include <vector>

int main() {
    const griv::SystemId from = *griv::find_system("gb-west");
    const griv::SystemId to = *griv::find_system("rdn2008-utm32");
    std::vector<griv::ControlPoint> source, target;
    for (const auto& [code, e, n] : {std::tuple{"A", 1681000.0, 4800000.0},
                                     {"B", 1682000.0, 4800000.0},
                                     {"C", 1682000.0, 4801500.0},
                                     {"D", 1681200.0, 4801000.0}}) {
        const griv::Coordinates p{e, n, 100.0};
        griv::Coordinates q = griv::convert(from, p, to);
        q.c1 += 0.100;
        q.c2 += 0.050;
        source.push_back({code, p});
        target.push_back({code, q});
    }
    const griv::FitResult fit = griv::fit(from, to, source, target, griv::FitModel::Rigid);
    std::printf("rigid fit: %s %.3f %s, %s %.3f %s\n", fit.parameters[0].name.c_str(),
                fit.parameters[0].value, fit.parameters[0].unit.c_str(),
                fit.parameters[1].name.c_str(), fit.parameters[1].value,
                fit.parameters[1].unit.c_str());
    try {
        griv::DatumGrid grid("no-such-grid.gsb");
    } catch (const griv::GridFileError&) {
        std::printf("datum grid: a missing file is a GridFileError\n");
    }
}
