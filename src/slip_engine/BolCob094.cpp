#include "BolCob094.h"

#include "bol_campos.h"

namespace slip {

using namespace campos;

QString TBolBanco094::GetNomeBanco()
{
    return QStringLiteral("Banco FINAXIS");
}

QString TBolBanco094::CalcularDigitoNossoNumero(const TBolTitulo& ATitulo)
{
    return regraP(Z(Cart(ATitulo), 2) + Z(NN(ATitulo), 10));
}

QString TBolBanco094::GetCampoLivreCodigoBarra(const TBolTitulo& ATitulo)
{
    return Z(Ced(ATitulo), 12) + Z(NN(ATitulo), 10) + Z(Cart(ATitulo), 2) + u'3';
}

void TBolBanco094::FormatarBoleto(const TBolTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                  QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                                  QString& AUsoBanco)
{
    formatarPorLarguras(ATitulo,
                        {.digitoAgencia = true,
                         .nossoNumero = 10,
                         .carteiraNoNossoNumero = 0,
                         .carteira = 2,
                         .usoBancoComZeros = true},
                        CalcularDigitoNossoNumero(ATitulo), AAgenciaCodigoCedente, ANossoNumero, ACarteira,
                        AEspecieDocumento, AUsoBanco);
}

} // namespace slip
