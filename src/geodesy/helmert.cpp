/*
 * The constructor does all the matrix work once, folding the scale into the rotation and inverting
 * the product; forward and reverse then only multiply and add, reading state that never changes
 * after construction.
 */
#include "geodesy/helmert.hpp"

namespace griv {

Helmert::Helmert(const ShiftParams& p) : t_{p.TX, p.TY, p.TZ} {
    const double r[3][3] = {{1.0, p.rz, -p.ry}, {-p.rz, 1.0, p.rx}, {p.ry, -p.rx, 1.0}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m_[i][j] = p.K * r[i][j];
    // The adjugate over the determinant.
    const double(&m)[3][3] = m_;
    // The determinant works out to K^3 (1 + rx^2 + ry^2 + rz^2), so only K = 0 makes the matrix
    // singular.
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Rows follow j and columns i, which transposes the cofactors; cyclic indices supply
            // their signs: inv_[0][1] takes m[2][1] m[0][2] - m[2][2] m[0][1].
            const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
            inv_[i][j] = (m[i1][j1] * m[i2][j2] - m[i1][j2] * m[i2][j1]) / det;
        }
}

void Helmert::forward(double X1, double Y1, double Z1, double& X2, double& Y2, double& Z2) const {
    X2 = m_[0][0] * X1 + m_[0][1] * Y1 + m_[0][2] * Z1 + t_[0];
    Y2 = m_[1][0] * X1 + m_[1][1] * Y1 + m_[1][2] * Z1 + t_[1];
    Z2 = m_[2][0] * X1 + m_[2][1] * Y1 + m_[2][2] * Z1 + t_[2];
}

// The translation comes off before the matrix is applied, the reverse of forward's order.
void Helmert::reverse(double X2, double Y2, double Z2, double& X1, double& Y1, double& Z1) const {
    const double x = X2 - t_[0], y = Y2 - t_[1], z = Z2 - t_[2];
    X1 = inv_[0][0] * x + inv_[0][1] * y + inv_[0][2] * z;
    Y1 = inv_[1][0] * x + inv_[1][1] * y + inv_[1][2] * z;
    Z1 = inv_[2][0] * x + inv_[2][1] * y + inv_[2][2] * z;
}

}  // namespace griv
