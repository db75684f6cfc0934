// The small vector and matrix classes of the older lighting, floor, twist and emboss filters.
// Components are single precision as those filters stored them; the matrix is double.
#pragma once

#include <cmath>

struct TVector2 {
    float x = 0, y = 0;

    // (x cos - y sin, x sin + y cos), in single precision.
    TVector2 Rotate(float rad) const
    {
        const float c = std::cos(rad), s = std::sin(rad);
        return {x * c - y * s, x * s + y * c};
    }
    float Size() const { return std::sqrt(x * x + y * y); }
    TVector2 Mul(float m) const { return {x * m, y * m}; }
};

// Only the upper-left 3 x 3 of the rotations is used: a row vector times it.
struct T44Matrix {
    double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    void InitMatrix() { *this = T44Matrix{}; }
    void SetXRotation(double t)
    {
        InitMatrix();
        m[1][1] = std::cos(t), m[1][2] = -std::sin(t), m[2][1] = std::sin(t), m[2][2] = std::cos(t);
    }
    void SetYRotation(double t)
    {
        InitMatrix();
        m[0][0] = std::cos(t), m[0][2] = std::sin(t), m[2][0] = -std::sin(t), m[2][2] = std::cos(t);
    }
    void SetZRotation(double t)
    {
        InitMatrix();
        m[0][0] = std::cos(t), m[0][1] = std::sin(t), m[1][0] = -std::sin(t), m[1][1] = std::cos(t);
    }
};

struct TVector3 {
    float x = 0, y = 0, z = 0;

    void Sets(float sx, float sy, float sz) { x = sx, y = sy, z = sz; }
    float Size() const { return std::sqrt(x * x + y * y + z * z); }
    void SetSize(double newSize)
    {
        const double s = Size();
        if (s == 0) return;
        x = float(x * newSize / s), y = float(y * newSize / s), z = float(z * newSize / s);
    }
    double DotProduct(const TVector3& v) const { return double(x) * v.x + double(y) * v.y + double(z) * v.z; }
    double Distance(const TVector3& v) const
    {
        const double dx = double(x) - v.x, dy = double(y) - v.y, dz = double(z) - v.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    TVector3 Sub(const TVector3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    void RotTransfer(const T44Matrix& mat)
    {
        const double rx = x * mat.m[0][0] + y * mat.m[1][0] + z * mat.m[2][0];
        const double ry = x * mat.m[0][1] + y * mat.m[1][1] + z * mat.m[2][1];
        const double rz = x * mat.m[0][2] + y * mat.m[1][2] + z * mat.m[2][2];
        x = float(rx), y = float(ry), z = float(rz);
    }
    void RotateArroundX(double rad)
    {
        T44Matrix mat;
        mat.SetXRotation(rad);
        RotTransfer(mat);
    }
    void RotateArroundY(double rad)
    {
        T44Matrix mat;
        mat.SetYRotation(rad);
        RotTransfer(mat);
    }
    void RotateArroundZ(double rad)
    {
        T44Matrix mat;
        mat.SetZRotation(rad);
        RotTransfer(mat);
    }
};
