#pragma once

#include "impressao/slip_layout.h"

namespace slip {

// The slip layout of bank 104.
class SLIP_ENGINE_EXPORT TBoleto104 : public SlipLayout
{
public:
    TBoleto104();

protected:
    // The bar code is drawn again before the compensation slip prints.
    void bandDetalheBeforePrint() override;
};

} // namespace slip
