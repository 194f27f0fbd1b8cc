#include "BolCob356.h"

#include "BolCob275.h"
#include "bol_campos.h"

namespace slip {

using namespace campos;

QString TBolBanco356::GetNomeBanco()
{
    return QStringLiteral("Banco Real ABN AMRO");
}

// The nosso-número digit follows bank 275.
QString TBolBanco356::CalcularDigitoNossoNumero(const TBolTitulo& ATitulo)
{
    return TBolBanco275::CalcularDigitoNossoNumero(ATitulo);
}

QString TBolBanco356::GetCampoLivreCodigoBarra(const TBolTitulo& ATitulo)
{
    const TBolContaBancaria& c = conta(ATitulo);
    const QString agenciaConta = Z(Ag(c), 4) + Z(Cta(c), 7);
    const QString numero = Z(NN(ATitulo), 13);
    return agenciaConta + Modulo10(numero + agenciaConta) + numero;
}

void TBolBanco356::FormatarBoleto(const TBolTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                  QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                                  QString& AUsoBanco)
{
    const TBolContaBancaria& c = conta(ATitulo);
    const QString agenciaConta = Z(Ag(c), 4) + Z(Cta(c), 7);
    AAgenciaCodigoCedente =
        Z(Ag(c), 4) + u'/' + Z(Cta(c), 7) + u'-' + Modulo10(Z(NN(ATitulo), 7) + agenciaConta);
    ANossoNumero = Z(NN(ATitulo), 7);
    ACarteira = Z(Cart(ATitulo), 2);
    AEspecieDocumento = QStringLiteral("DM");
    AUsoBanco = Aparar(c.UsoBanco);
}

} // namespace slip
