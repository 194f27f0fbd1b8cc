#include "BolCob453.h"

#include "bol_campos.h"

namespace slip {

using namespace campos;

namespace {

QString contrato(const TBolTitulo& t)
{
    const TBolContaBancaria& c = conta(t);
    return Z(exigido(TipoContrato(c)), 2) + Z(exigido(NumeroContrato(c)), 7) +
           Z(exigido(DigitoContrato(c)), 1);
}

} // namespace

QString TBolBanco453::GetNomeBanco()
{
    return QStringLiteral("BANCO RURAL");
}

QString TBolBanco453::CalcularDigitoNossoNumero(const TBolTitulo& ATitulo)
{
    const int r = SomaPesos1973(Z(Ag(ATitulo), 4) + contrato(ATitulo) + Z(NN(ATitulo), 7)).toInt();
    return QString::number(r == 0 ? 0 : 10 - r);
}

QString TBolBanco453::GetCampoLivreCodigoBarra(const TBolTitulo& ATitulo)
{
    return u'0' + Z(Ag(ATitulo), 3) + contrato(ATitulo) + Z(NN(ATitulo), 7) +
           Z(CalcularDigitoNossoNumero(ATitulo), 1) + QStringLiteral("000");
}

void TBolBanco453::FormatarBoleto(const TBolTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                  QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                                  QString& AUsoBanco)
{
    const TBolContaBancaria& c = conta(ATitulo);
    AAgenciaCodigoCedente =
        Z(Ag(c), 4) + u' ' + Z(TipoConta(c), 2) + u'.' + Z(Cta(c), 7) + u'-' + c.DigitoConta;
    ANossoNumero = Z(NN(ATitulo), 7) + u'-' + CalcularDigitoNossoNumero(ATitulo);
    ACarteira = QStringLiteral("CV");
    AEspecieDocumento = QStringLiteral("DM");
    AUsoBanco = Z(c.UsoBanco, 10);
}

} // namespace slip
