#pragma once

#include "impressao/slip_layout.h"

namespace slip {

// The slip layout of bank 399 for collection without registration.
class SLIP_ENGINE_EXPORT TBoletoSemRegistro : public SlipLayout
{
public:
    TBoletoSemRegistro();
};

} // namespace slip
