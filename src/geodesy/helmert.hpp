// A seven-parameter datum shift and its exact inverse: X2 = K R X1 + T with
// the linearised rotation R = [1 rz -ry; -rz 1 rx; ry -rx 1] (coordinate-frame
// convention), and X1 = (K R)^-1 (X2 - T) with the 3x3 matrix inverted once,
// so that reverse(forward(X)) returns X to rounding (about 1 nm).
#pragma once

#include "geodesy/Conversioni.hpp"

namespace griv {

class Helmert {
public:
    explicit Helmert(const ShiftParams& p);

    void forward(double X1, double Y1, double Z1, double& X2, double& Y2, double& Z2) const;
    void reverse(double X2, double Y2, double Z2, double& X1, double& Y1, double& Z1) const;

    // The set as an affine map: X2 = matrix() X1 + translation(), and
    // X1 = inverse() (X2 - translation()).
    using Matrix = double[3][3];
    const Matrix& matrix() const { return m_; }
    const Matrix& inverse() const { return inv_; }
    const double (&translation() const)[3] { return t_; }

private:
    double m_[3][3], inv_[3][3], t_[3];
};

}  // namespace griv
