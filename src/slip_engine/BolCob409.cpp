#include "BolCob409.h"

#include "bol_campos.h"

namespace slip {

using namespace campos;

namespace {

// Second check digit, over the number with its first digit and a leading 1.
QString superDigito(const TBolTitulo& t, const QString& digito)
{
    return Modulo11(u'1' + Z(NN(t), 10) + digito, 9, false);
}

} // namespace

QString TBolBanco409::GetNomeBanco()
{
    return QStringLiteral("UNIBANCO");
}

QString TBolBanco409::CalcularDigitoNossoNumero(const TBolTitulo& ATitulo)
{
    return Modulo11(Z(NN(ATitulo), 10), 9, false);
}

QString TBolBanco409::GetCampoLivreCodigoBarra(const TBolTitulo& ATitulo)
{
    const TBolContaBancaria& c = conta(ATitulo);
    const QString digito = CalcularDigitoNossoNumero(ATitulo);
    return QStringLiteral("04") + diaDe(ATitulo.DataVencimento).toString(u"yyMMdd") + Z(Ag(c), 4) +
           Z(exigido(DAg(c)), 1) + Z(NN(ATitulo), 10) + digito + superDigito(ATitulo, digito);
}

void TBolBanco409::FormatarBoleto(const TBolTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                  QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                                  QString& AUsoBanco)
{
    const TBolContaBancaria& c = conta(ATitulo);
    const QString digito = CalcularDigitoNossoNumero(ATitulo);
    AAgenciaCodigoCedente =
        B(Ag(c), 4) + u'-' + Z(DAg(c), 1) + u'/' + Z(Ced(ATitulo), 6) + u'-' + Z(DCed(ATitulo), 1);
    ANossoNumero = QStringLiteral("1/") + Z(NN(ATitulo), 10) + digito + u'/' + superDigito(ATitulo, digito);
    ACarteira = L(Cart(ATitulo), 3);
    AEspecieDocumento = QStringLiteral("DM");
    AUsoBanco = Aparar(c.UsoBanco);
}

} // namespace slip
