#pragma once

#include "models/graph_layout.h"

// The repulsion kernels that the layout and its helper threads share.
namespace GraphLayoutKernels {

using Kernel = GraphLayout::Kernel;

// Rows are worked in blocks of this many, between which a round can end early.
constexpr qsizetype kBlock = 8;

// The widest kernel the processor runs; one asked for that it lacks falls back to plain.
Kernel usable(Kernel kernel);
// Rows [lo, hi), each summing over every later row up to n and handing
// shares to the later rows below shareEnd (at least hi).
void rows(Kernel kernel, qsizetype lo, qsizetype hi, qsizetype shareEnd, qsizetype n, const double *x, const double *y,
          double *gx, double *gy);
// The shares the rows [0, rowCount) hand each of the rows [lo, hi), written
// as the first part of those rows' entries.
void shares(Kernel kernel, qsizetype rowCount, qsizetype lo, qsizetype hi, const double *x, const double *y, double *gx,
            double *gy);

}  // namespace GraphLayoutKernels
