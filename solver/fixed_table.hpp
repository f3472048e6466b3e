#pragma once
// Fixed-size tables indexed from 1, zero at start, every subscript checked.
// A subscript out of bounds ends the run through bounds_error_stop.

#include <array>
#include <cstddef>

#include "error_stop.hpp"

namespace terl::classic {

// One-dimensional table of N entries, subscripts 1..N.
template <typename T, int N>
class FixedTable {
public:
    static constexpr int kSize = N;

    explicit constexpr FixedTable(const char* name) : name_(name) {}

    T& operator()(int i) { return data_[index(i)]; }
    const T& operator()(int i) const { return data_[index(i)]; }

    const char* name() const { return name_; }
    bool operator==(const FixedTable& other) const { return data_ == other.data_; }

private:
    std::size_t index(int i) const {
        if (i < 1 || i > N) bounds_error_stop(name_, i, 1, N);
        return static_cast<std::size_t>(i - 1);
    }

    std::array<T, N> data_{};
    const char* name_;
};

// Column-major view of a (rows x cols) block of storage owned elsewhere; entry (i, j) is
// element (j - 1) * rows + i counting from 1. Every subscript is checked against rows and cols.
template <typename T>
class ColumnMajorView {
public:
    ColumnMajorView(T* data, int rows, int cols, const char* name)
        : data_(data), rows_(rows), cols_(cols), name_(name) {}

    T& operator()(int i, int j) const {
        if (i < 1 || i > rows_) bounds_error_stop(name_, i, 1, rows_, 1);
        if (j < 1 || j > cols_) bounds_error_stop(name_, j, 1, cols_, 2);
        return data_[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(rows_) +
                     static_cast<std::size_t>(i - 1)];
    }

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    const char* name() const { return name_; }

private:
    T* data_;
    int rows_;
    int cols_;
    const char* name_;
};

// Two-dimensional table of Rows x Cols entries stored by columns, subscripts (1..Rows, 1..Cols).
template <typename T, int Rows, int Cols>
class FixedTable2 {
public:
    static constexpr int kRows = Rows;
    static constexpr int kCols = Cols;

    explicit constexpr FixedTable2(const char* name) : name_(name) {}

    T& operator()(int i, int j) { return data_[index(i, j)]; }
    const T& operator()(int i, int j) const { return data_[index(i, j)]; }

    ColumnMajorView<T> view() { return ColumnMajorView<T>(data_.data(), Rows, Cols, name_); }
    const char* name() const { return name_; }
    bool operator==(const FixedTable2& other) const { return data_ == other.data_; }

private:
    std::size_t index(int i, int j) const {
        if (i < 1 || i > Rows) bounds_error_stop(name_, i, 1, Rows, 1);
        if (j < 1 || j > Cols) bounds_error_stop(name_, j, 1, Cols, 2);
        return static_cast<std::size_t>(j - 1) * Rows + static_cast<std::size_t>(i - 1);
    }

    std::array<T, static_cast<std::size_t>(Rows) * Cols> data_{};
    const char* name_;
};

}  // namespace terl::classic
