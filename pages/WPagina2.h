/*
 * Declares the second page, whose constructor builds its controls.
 */
#pragma once

#include "pages/WSuperPagina.h"

class TWinPagina2 : public TWinSuperPagina {
    Q_OBJECT

public:
    explicit TWinPagina2(Dataset* dataset, QWidget* parent = nullptr);
};
