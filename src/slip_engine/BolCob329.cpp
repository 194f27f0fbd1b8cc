#include "BolCob329.h"

#include "bol_campos.h"

namespace slip {

using namespace campos;

QString TBolBanco329::GetNomeBanco()
{
    return QStringLiteral("QI SCD");
}

QString TBolBanco329::CalcularDigitoNossoNumero(const TBolTitulo& ATitulo)
{
    return regraP(Z(Cart(ATitulo), 2) + Z(NN(ATitulo), 11));
}

QString TBolBanco329::GetCampoLivreCodigoBarra(const TBolTitulo& ATitulo)
{
    const TBolContaBancaria& c = conta(ATitulo);
    return Z(Ag(c), 4) + Z(Cart(ATitulo), 2) + Z(NN(ATitulo), 11) + Z(Cta(c), 7) + u'0';
}

void TBolBanco329::FormatarBoleto(const TBolTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                  QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                                  QString& AUsoBanco)
{
    formatarPorLarguras(ATitulo,
                        {.digitoAgencia = false,
                         .nossoNumero = 11,
                         .carteiraNoNossoNumero = 0,
                         .carteira = 3,
                         .usoBancoComZeros = true},
                        CalcularDigitoNossoNumero(ATitulo), AAgenciaCodigoCedente, ANossoNumero, ACarteira,
                        AEspecieDocumento, AUsoBanco);
}

} // namespace slip
