// The README's example point near Siena, typed on Roma 1940 with longitude
// from Monte Mario (menu letter A: 43°19'03.126" N, -1°07'31.9", 322 m), in
// WGS84: the dialogue prints Long. 11^19'35.620" Lat. 43^19'05.455" Q= 370.879.
#include <griv/griv.hpp>

#include <cstdio>

int main() {
    const griv::SystemId from = *griv::find_system("roma40-mm");
    const griv::SystemId to = *griv::find_system("EPSG:4326");
    const griv::Coordinates p{43.0 + 19.0 / 60.0 + 3.126 / 3600.0,
                              -(1.0 + 7.0 / 60.0 + 31.9 / 3600.0), 322.0};
    const griv::Coordinates q = griv::convert(from, p, to);
    auto dms = [](double deg, int& d, int& m, double& s) {
        const double a = deg < 0 ? -deg : deg;
        d = static_cast<int>(a);
        m = static_cast<int>((a - d) * 60.0);
        s = ((a - d) * 60.0 - m) * 60.0;
    };
    int lat_d, lat_m, lon_d, lon_m;
    double lat_s, lon_s;
    dms(q.c1, lat_d, lat_m, lat_s);
    dms(q.c2, lon_d, lon_m, lon_s);
    std::printf("griv %s: Long. %02d^%02d'%06.3f\" Lat. %02d^%02d'%06.3f\" Q= %.3f\n",
                griv::version().data(), lon_d, lon_m, lon_s, lat_d, lat_m, lat_s, q.h);
}
