#include "BolCob422.h"

#include "bol_campos.h"

namespace slip {

using namespace campos;

QString TBolBanco422::GetNomeBanco()
{
    return QStringLiteral("Banco Safra");
}

QString TBolBanco422::CalcularDigitoNossoNumero(const TBolTitulo& ATitulo)
{
    return Modulo11Alternativo(Z(NN(ATitulo), 8), 9, false);
}

QString TBolBanco422::GetCampoLivreCodigoBarra(const TBolTitulo& ATitulo)
{
    const TBolContaBancaria& c = conta(ATitulo);
    return u'7' + Z(Ag(c), 5) + Z(Cta(c), 8) + Z(exigido(DCed(ATitulo)), 1) + Z(NN(ATitulo), 8) +
           Z(CalcularDigitoNossoNumero(ATitulo), 1) + u'2';
}

void TBolBanco422::FormatarBoleto(const TBolTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                  QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                                  QString& AUsoBanco)
{
    const TBolContaBancaria& c = conta(ATitulo);
    AAgenciaCodigoCedente = Z(Ag(c), 5) + u'/' + Z(Ced(ATitulo), 8) + u'-' + Z(DCed(ATitulo), 1);
    ANossoNumero = Z(NN(ATitulo), 8) + u'-' + CalcularDigitoNossoNumero(ATitulo);
    ACarteira = Z(Cart(ATitulo), 2);
    AEspecieDocumento = QStringLiteral("DM");
    AUsoBanco = Aparar(c.UsoBanco);
}

} // namespace slip
