#include "BolCob212.h"

#include "bol_campos.h"
#include "bol_remessa_indisponivel.h"

namespace slip {

using namespace campos;

namespace {

QString baseDigito(const TBolTitulo& t)
{
    return Z(conta(t).CodigoAgencia, 4) + Z(t.Carteira, 3) + Z(t.NossoNumero, 10);
}

} // namespace

QString TBolBanco212::GetNomeBanco()
{
    return QStringLiteral(" Banco Original S/A");
}

QString TBolBanco212::CalcularDigitoNossoNumero(const TBolTitulo& ATitulo)
{
    return Modulo10(baseDigito(ATitulo));
}

QString TBolBanco212::GetCampoLivreCodigoBarra(const TBolTitulo& ATitulo)
{
    return Z(conta(ATitulo).CodigoAgencia, 4) + Z(ATitulo.Carteira, 3) +
           Z(ATitulo.Cedente.CodigoConvenio, 7) + Z(ATitulo.NossoNumero, 10) + Modulo10(baseDigito(ATitulo));
}

void TBolBanco212::FormatarBoleto(const TBolTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                  QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                                  QString& AUsoBanco)
{
    const TBolContaBancaria& c = conta(ATitulo);
    AAgenciaCodigoCedente = Z(c.CodigoAgencia, 5) + u'/' + Z(ATitulo.Cedente.CodigoCedente, 8) +
                            ATitulo.Cedente.DigitoCodigoCedente;
    ANossoNumero = Z(c.CodigoAgencia, 4) + Z(c.DigitoAgencia, 1) + u'/' + Z(ATitulo.Carteira, 3) + u'/' +
                   Z(ATitulo.NossoNumero, 10) + u'-' + CalcularDigitoNossoNumero(ATitulo);
    ACarteira = Z(ATitulo.Carteira, 3);
    AEspecieDocumento = QStringLiteral("DM");
    AUsoBanco = Aparar(c.UsoBanco);
}

bool TBolBanco212::GerarRemessa(TBolCobranca&, QStringList&)
{
    throw cnab::remessaIndisponivel(QStringLiteral("212"), GetNomeBanco());
}

bool TBolBanco212::LerRetorno(TBolCobranca&, const QStringList&)
{
    throw cnab::retornoIndisponivel(QStringLiteral("212"), GetNomeBanco());
}

} // namespace slip
