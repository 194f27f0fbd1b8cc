#include "BolCob745.h"

#include "bol_campos.h"
#include "bol_remessa_indisponivel.h"

namespace slip {

using namespace campos;

QString TBolBanco745::GetNomeBanco()
{
    return QStringLiteral("CITIBANK");
}

QString TBolBanco745::CalcularDigitoNossoNumero(const TBolTitulo& ATitulo)
{
    return Modulo11(Z(ATitulo.NossoNumero, 11), 9, false);
}

QString TBolBanco745::GetCampoLivreCodigoBarra(const TBolTitulo& ATitulo)
{
    return u'3' + Z(ATitulo.Carteira, 3) + Z(Aparar(ATitulo.Cedente.CodigoConvenio), 9) +
           Z(ATitulo.NossoNumero, 11) + CalcularDigitoNossoNumero(ATitulo);
}

void TBolBanco745::FormatarBoleto(const TBolTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                  QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                                  QString& AUsoBanco)
{
    const TBolContaBancaria& c = conta(ATitulo);
    AAgenciaCodigoCedente = Z(c.CodigoAgencia, 4) + u'/' + Z(Aparar(ATitulo.Cedente.CodigoConvenio), 9);
    ANossoNumero = Z(ATitulo.NossoNumero, 10) + u'-' + CalcularDigitoNossoNumero(ATitulo);
    if (ATitulo.EspecieDocumento == TEspecieDocumento::edDuplicataMercantil)
        AEspecieDocumento = QStringLiteral("DM");
    else if (ATitulo.EspecieDocumento == TEspecieDocumento::edDuplicataMercantialIndicacao)
        AEspecieDocumento = QStringLiteral("DMI");
    AUsoBanco = Aparar(c.UsoBanco);
}

bool TBolBanco745::GerarRemessa(TBolCobranca&, QStringList&)
{
    throw cnab::remessaIndisponivel(QStringLiteral("745"), GetNomeBanco());
}

bool TBolBanco745::LerRetorno(TBolCobranca&, const QStringList&)
{
    throw cnab::retornoIndisponivel(QStringLiteral("745"), GetNomeBanco());
}

} // namespace slip
