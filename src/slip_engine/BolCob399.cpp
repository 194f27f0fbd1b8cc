#include "BolCob399.h"

#include "bol_campos.h"

namespace slip {

using namespace campos;

namespace {

bool registrada(const TBolTitulo& t)
{
    return t.CobrancaRegistrada != 0;
}

// Accounts carried for correspondent 637 with a one-character digit have six-digit numbers.
bool contaSeisDigitos(const TBolContaBancaria& c)
{
    return Aparar(c.BancoCorrespondente) == u"637" && c.DigitoConta.size() == 1;
}

QString contaComDigito(const TBolContaBancaria& c)
{
    if (contaSeisDigitos(c))
        return Z(Cta(c), 6) + c.DigitoConta;
    // Two digit positions whatever the stored digit's length, so that the field keeps 25 characters.
    return Z(Cta(c), 5) + Z(exigido(DCta(c)), 2);
}

} // namespace

QString TBolBanco399::GetNomeBanco()
{
    return QStringLiteral("HSBC");
}

QString TBolBanco399::CalcularDigitoNossoNumero(const TBolTitulo& ATitulo)
{
    if (registrada(ATitulo))
        return Modulo11(Z(NN(ATitulo), 10), 7, false);
    return Modulo11(ATitulo.NossoNumero, 9, false);
}

QString TBolBanco399::GetCampoLivreCodigoBarra(const TBolTitulo& ATitulo)
{
    const TBolContaBancaria& c = conta(ATitulo);
    if (registrada(ATitulo)) {
        const QString numero = Z(NN(ATitulo), 10);
        return numero + Modulo11(numero, 7, false) + Z(Ag(c), 4) + contaComDigito(c) + QStringLiteral("001");
    }
    const QString& nn = ATitulo.NossoNumero;
    return Z(Ced(ATitulo), 7) + Z(nn.left(qMax<qsizetype>(0, nn.size() - 3)), 13) +
           Z(exigido(DataJuliana(ATitulo)), 4) + u'2';
}

void TBolBanco399::FormatarBoleto(const TBolTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                  QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                                  QString& AUsoBanco)
{
    AEspecieDocumento.clear();
    if (ATitulo.CobrancaRegistrada != 1)
        return;
    const TBolContaBancaria& c = conta(ATitulo);
    if (contaSeisDigitos(c))
        AAgenciaCodigoCedente = Z(Ag(c), 4) + u'/' + Z(Cta(c), 6) + u'-' + c.DigitoConta;
    else
        AAgenciaCodigoCedente = Z(Ag(c), 4) + u'/' + Z(Cta(c), 5) + u'-' + Z(DCta(c), 2);
    ANossoNumero = Z(NN(ATitulo), 10) + u'-' + CalcularDigitoNossoNumero(ATitulo);
    AUsoBanco = Aparar(c.UsoBanco);
}

} // namespace slip
