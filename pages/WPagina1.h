/*
 * Declares the first page, whose constructor builds its controls.
 */
#pragma once

#include "pages/WSuperPagina.h"

class TWinPagina1 : public TWinSuperPagina {
    Q_OBJECT

public:
    explicit TWinPagina1(Dataset* dataset, QWidget* parent = nullptr);
};
