#include "BolCob457.h"

#include "BolCob329.h"
#include "bol_campos.h"

namespace slip {

using namespace campos;

QString TBolBanco457::GetNomeBanco()
{
    return QStringLiteral("UY3");
}

// Digit and free field follow bank 329.
QString TBolBanco457::CalcularDigitoNossoNumero(const TBolTitulo& ATitulo)
{
    return TBolBanco329::CalcularDigitoNossoNumero(ATitulo);
}

QString TBolBanco457::GetCampoLivreCodigoBarra(const TBolTitulo& ATitulo)
{
    return TBolBanco329::GetCampoLivreCodigoBarra(ATitulo);
}

void TBolBanco457::FormatarBoleto(const TBolTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                  QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                                  QString& AUsoBanco)
{
    formatarPorLarguras(ATitulo,
                        {.digitoAgencia = true,
                         .nossoNumero = 11,
                         .carteiraNoNossoNumero = 2,
                         .carteira = 2,
                         .usoBancoComZeros = false},
                        CalcularDigitoNossoNumero(ATitulo), AAgenciaCodigoCedente, ANossoNumero, ACarteira,
                        AEspecieDocumento, AUsoBanco);
}

} // namespace slip
