#include "BolCob237.h"

#include "bol_campos.h"
#include "slip_clock.h"

namespace slip {

using namespace campos;

namespace {

QString correspondente(const TBolTitulo& t)
{
    return Aparar(conta(t).BancoCorrespondente);
}

// Slips carried for bank 422 number themselves by the current year, the last eight digits of the
// nosso número and their own check digit.
QString numero422(const TBolTitulo& t)
{
    const QString ano = QString::number(dataAtual().year() % 100).rightJustified(2, u'0');
    const QString numero = Z(NN(t), 8);
    return ano + numero + Modulo11Alternativo(numero, 9, false);
}

} // namespace

QString TBolBanco237::GetNomeBanco()
{
    return QStringLiteral("BRADESCO S.A.");
}

QString TBolBanco237::CalcularDigitoNossoNumero(const TBolTitulo& ATitulo)
{
    const QString corr = correspondente(ATitulo);
    const QString carteira = Z(Cart(ATitulo), 2);
    if (corr == u"320")
        return regraP(carteira + Z(AgCorr(conta(ATitulo)), 2) + Z(NN(ATitulo), 9));
    if (corr == u"422")
        return regraP(carteira + numero422(ATitulo));
    return regraP(carteira + Z(NN(ATitulo), 11));
}

QString TBolBanco237::GetCampoLivreCodigoBarra(const TBolTitulo& ATitulo)
{
    const TBolContaBancaria& c = conta(ATitulo);
    const QString corr = correspondente(ATitulo);
    const QString inicio = Z(Ag(c), 4) + Z(Cart(ATitulo), 2);
    if (corr == u"229" || corr == u"707")
        return inicio + Z(NN(ATitulo), 11) + Z(Ced(ATitulo), 7) + u'0';
    if (corr == u"422")
        return inicio + numero422(ATitulo) + Z(Cta(c), 7) + u'0';
    return inicio + Z(NN(ATitulo), 11) + Z(Cta(c), 7) + u'0';
}

void TBolBanco237::FormatarBoleto(const TBolTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                  QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                                  QString& AUsoBanco)
{
    const TBolContaBancaria& c = conta(ATitulo);
    const TBolCedente& cedente = ATitulo.Cedente;
    const QString corr = correspondente(ATitulo);
    const QString digito = CalcularDigitoNossoNumero(ATitulo);

    AAgenciaCodigoCedente = Z(Ag(c), 4) + u'-' + c.DigitoAgencia + u'/' +
                            Z(cedente.CodigoCedente, larguraCedente(cedente.CodigoCedente)) + u'-' +
                            cedente.DigitoCodigoCedente;
    AEspecieDocumento = QStringLiteral("DM");
    if (corr.isEmpty() && c.NossoNumeroRegraPadrao == 1) {
        ANossoNumero = Z(Cart(ATitulo), 3) + u'/' + Z(ATitulo.NossoNumero.left(4), 4) + u'/' +
                       Z(ATitulo.NossoNumero, 7) + u'-' + digito;
        ACarteira = Z(Cart(ATitulo), 3);
        if (!emBranco(c.UsoBanco))
            AUsoBanco = Z(c.UsoBanco, 7);
    } else if (corr != u"422") {
        ANossoNumero = Z(Cart(ATitulo), 2) + u'/' + Z(NN(ATitulo), 11) + u'-' + digito;
        ACarteira = Z(Cart(ATitulo), 2);
        AUsoBanco = c.UsoBanco;
    } else {
        ANossoNumero = Z(Cart(ATitulo), 2) + u'/' + numero422(ATitulo) + u'-' + digito;
        ACarteira = Z(Cart(ATitulo), 2);
        AUsoBanco = emBranco(c.UsoBanco) ? QStringLiteral("CIP130") : Aparar(c.UsoBanco);
    }
}

} // namespace slip
