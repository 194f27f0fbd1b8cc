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
    const QString numero = Z(t.NossoNumero, 8);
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
    const QString carteira = Z(ATitulo.Carteira, 2);
    if (corr == u"320")
        return regraP(carteira + Z(conta(ATitulo).CodigoAgenciaCorrespondente, 2) +
                      Z(ATitulo.NossoNumero, 9));
    if (corr == u"422")
        return regraP(carteira + numero422(ATitulo));
    return regraP(carteira + Z(ATitulo.NossoNumero, 11));
}

QString TBolBanco237::GetCampoLivreCodigoBarra(const TBolTitulo& ATitulo)
{
    const TBolContaBancaria& c = conta(ATitulo);
    const QString corr = correspondente(ATitulo);
    const QString inicio = Z(c.CodigoAgencia, 4) + Z(ATitulo.Carteira, 2);
    if (corr == u"229" || corr == u"707")
        return inicio + Z(ATitulo.NossoNumero, 11) + Z(ATitulo.Cedente.CodigoCedente, 7) + u'0';
    if (corr == u"422")
        return inicio + numero422(ATitulo) + Z(c.NumeroConta, 7) + u'0';
    return inicio + Z(ATitulo.NossoNumero, 11) + Z(c.NumeroConta, 7) + u'0';
}

void TBolBanco237::FormatarBoleto(const TBolTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                  QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                                  QString& AUsoBanco)
{
    const TBolContaBancaria& c = conta(ATitulo);
    const TBolCedente& cedente = ATitulo.Cedente;
    const QString corr = correspondente(ATitulo);
    const QString digito = CalcularDigitoNossoNumero(ATitulo);

    AAgenciaCodigoCedente = Z(c.CodigoAgencia, 4) + u'-' + c.DigitoAgencia + u'/' +
                            Z(cedente.CodigoCedente, larguraCedente(cedente.CodigoCedente)) + u'-' +
                            cedente.DigitoCodigoCedente;
    AEspecieDocumento = QStringLiteral("DM");
    if (corr.isEmpty() && c.NossoNumeroRegraPadrao == 1) {
        ANossoNumero = Z(ATitulo.Carteira, 3) + u'/' + Z(ATitulo.NossoNumero.left(4), 4) + u'/' +
                       Z(ATitulo.NossoNumero, 7) + u'-' + digito;
        ACarteira = Z(ATitulo.Carteira, 3);
        if (!emBranco(c.UsoBanco))
            AUsoBanco = Z(c.UsoBanco, 7);
    } else if (corr != u"422") {
        ANossoNumero = Z(ATitulo.Carteira, 2) + u'/' + Z(ATitulo.NossoNumero, 11) + u'-' + digito;
        ACarteira = Z(ATitulo.Carteira, 2);
        AUsoBanco = c.UsoBanco;
    } else {
        ANossoNumero = Z(ATitulo.Carteira, 2) + u'/' + numero422(ATitulo) + u'-' + digito;
        ACarteira = Z(ATitulo.Carteira, 2);
        AUsoBanco = emBranco(c.UsoBanco) ? QStringLiteral("CIP130") : Aparar(c.UsoBanco);
    }
}

// This bank has no remittance or return files.
bool TBolBanco237::GerarRemessa(TBolCobranca&, QStringList&)
{
    return false;
}

bool TBolBanco237::LerRetorno(TBolCobranca&, const QStringList&)
{
    return false;
}

} // namespace slip
