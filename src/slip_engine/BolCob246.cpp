#include "BolCob246.h"

#include "BolCob212.h"

namespace slip {

QString TBolBanco246::GetNomeBanco()
{
    return QStringLiteral("ABC do Brasil");
}

// Digit, free field and printing follow bank 212.
QString TBolBanco246::CalcularDigitoNossoNumero(const TBolTitulo& ATitulo)
{
    return TBolBanco212::CalcularDigitoNossoNumero(ATitulo);
}

QString TBolBanco246::GetCampoLivreCodigoBarra(const TBolTitulo& ATitulo)
{
    return TBolBanco212::GetCampoLivreCodigoBarra(ATitulo);
}

void TBolBanco246::FormatarBoleto(const TBolTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                  QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                                  QString& AUsoBanco)
{
    TBolBanco212::FormatarBoleto(ATitulo, AAgenciaCodigoCedente, ANossoNumero, ACarteira, AEspecieDocumento,
                                 AUsoBanco);
}

} // namespace slip
