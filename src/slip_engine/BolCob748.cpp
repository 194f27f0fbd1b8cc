#include "BolCob748.h"

#include "bol_campos.h"

namespace slip {

using namespace campos;

namespace {

// The beneficiary code, or the account number when the code is zero.
QString codigo5(const TBolTitulo& t)
{
    const QString cedente = Z(Ced(t), 5);
    return cedente == u"00000" ? Z(Cta(t), 5) : cedente;
}

QString agenciaPostoCodigo(const TBolTitulo& t)
{
    return Z(Ag(t), 4) + Z(exigido(Posto(conta(t))), 2) + codigo5(t);
}

} // namespace

QString TBolBanco748::GetNomeBanco()
{
    return QStringLiteral("SICREDI");
}

QString TBolBanco748::CalcularDigitoNossoNumero(const TBolTitulo& ATitulo)
{
    return Modulo11(agenciaPostoCodigo(ATitulo) + Z(NN(ATitulo), 8), 9, false);
}

QString TBolBanco748::GetCampoLivreCodigoBarra(const TBolTitulo& ATitulo)
{
    const QString s = QChar(ATitulo.CobrancaRegistrada == 1 ? u'1' : u'3') + Z(Cart(ATitulo), 1) +
                      Z(ATitulo.NossoNumero + CalcularDigitoNossoNumero(ATitulo), 9) +
                      agenciaPostoCodigo(ATitulo) + QStringLiteral("10");
    return s + Modulo11(s, 9, false);
}

void TBolBanco748::FormatarBoleto(const TBolTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                  QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                                  QString& AUsoBanco)
{
    const TBolContaBancaria& c = conta(ATitulo);
    const QString& nn = ATitulo.NossoNumero;
    AAgenciaCodigoCedente = Z(Ag(c), 4) + u'.' + c.PostoAgencia + u'.' + Z(Ced(ATitulo), 5);
    ANossoNumero = Z(nn.left(2), 2) + u'/' + Z(nn.mid(2, 6), 6) + u'-' + CalcularDigitoNossoNumero(ATitulo);
    ACarteira = Z(Cart(ATitulo), 3);
    AEspecieDocumento = QStringLiteral("DM");
    if (!emBranco(c.UsoBanco))
        AUsoBanco = Z(c.UsoBanco, 7);
}

} // namespace slip
