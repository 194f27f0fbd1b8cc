#include "BolCob707.h"

#include "BolCob212.h"
#include "bol_campos.h"

namespace slip {

using namespace campos;

QString TBolBanco707::GetNomeBanco()
{
    return QStringLiteral("DAYCOVAL");
}

// Digit and free field follow bank 212.
QString TBolBanco707::CalcularDigitoNossoNumero(const TBolTitulo& ATitulo)
{
    return TBolBanco212::CalcularDigitoNossoNumero(ATitulo);
}

QString TBolBanco707::GetCampoLivreCodigoBarra(const TBolTitulo& ATitulo)
{
    return TBolBanco212::GetCampoLivreCodigoBarra(ATitulo);
}

void TBolBanco707::FormatarBoleto(const TBolTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                  QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                                  QString& AUsoBanco)
{
    const TBolContaBancaria& c = conta(ATitulo);
    AAgenciaCodigoCedente = Z(c.CodigoAgencia, 4) + u'-' + c.DigitoAgencia + u'/' +
                            Z(ATitulo.Cedente.CodigoCedente, 7) + u'-' + ATitulo.Cedente.DigitoCodigoCedente;
    ANossoNumero = Z(c.CodigoAgencia, 4) + c.DigitoAgencia + u'/' + Z(ATitulo.Carteira, 3) + u'/' +
                   Z(ATitulo.NossoNumero, 10) + u'-' + CalcularDigitoNossoNumero(ATitulo);
    ACarteira = Z(ATitulo.Carteira, 3);
    AEspecieDocumento = QStringLiteral("DM");
    AUsoBanco = c.UsoBanco;
}

// This bank has no remittance or return files.
bool TBolBanco707::GerarRemessa(TBolCobranca&, QStringList&)
{
    return false;
}

bool TBolBanco707::LerRetorno(TBolCobranca&, const QStringList&)
{
    return false;
}

} // namespace slip
