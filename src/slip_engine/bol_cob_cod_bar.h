#pragma once

#include "slip_engine_export.h"

#include <QImage>
#include <QString>
#include <utility>

namespace slip {

// A slip's 44-digit bar code, with the digitable line and the bars derived from it on every read.
class SLIP_ENGINE_EXPORT TBolCobCodBar
{
public:
    TBolCobCodBar() = default;
    explicit TBolCobCodBar(QString codigo) : Codigo(std::move(codigo)) {}

    QString Codigo;

    // Five groups separated by blanks; nothing is validated, so a short code gives short groups.
    QString LinhaDigitavel() const;

    // Interleaved 2 of 5, 50 pixels high, narrow elements 1 pixel and wide ones 3. A code with any
    // character other than a digit gives a picture with the word "Erro" instead of bars.
    QImage Imagem() const;
};

} // namespace slip
