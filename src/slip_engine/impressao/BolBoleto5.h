#pragma once

#include "impressao/slip_layout.h"

namespace slip {

// The slip layout of every bank without a layout of its own; also every picture of a slip.
class SLIP_ENGINE_EXPORT TBoleto : public SlipLayout
{
public:
    TBoleto();

protected:
    // The bar code is drawn again before the compensation slip prints.
    void bandDetalheBeforePrint() override;
};

} // namespace slip
