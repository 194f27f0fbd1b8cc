#pragma once

#include "impressao/slip_layout.h"

namespace slip {

// The slip layout of bank 021, which prints its ASBACE key.
class SLIP_ENGINE_EXPORT TBoleto021 : public SlipLayout
{
public:
    TBoleto021();

protected:
    // The bar code is drawn again before the compensation slip prints.
    void bandDetalheBeforePrint() override;
};

} // namespace slip
