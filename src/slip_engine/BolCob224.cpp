#include "BolCob224.h"

#include "BolCob212.h"
#include "bol_campos.h"

namespace slip {

using namespace campos;

QString TBolBanco224::GetNomeBanco()
{
    return QStringLiteral("BANCO FIBRA");
}

// Digit and free field follow bank 212.
QString TBolBanco224::CalcularDigitoNossoNumero(const TBolTitulo& ATitulo)
{
    return TBolBanco212::CalcularDigitoNossoNumero(ATitulo);
}

QString TBolBanco224::GetCampoLivreCodigoBarra(const TBolTitulo& ATitulo)
{
    return TBolBanco212::GetCampoLivreCodigoBarra(ATitulo);
}

void TBolBanco224::FormatarBoleto(const TBolTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                  QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                                  QString& AUsoBanco)
{
    const TBolContaBancaria& c = conta(ATitulo);
    AAgenciaCodigoCedente = Z(c.CodigoAgencia, 4) + u'/' + Z(ATitulo.Cedente.CodigoCedente, 9) +
                            ATitulo.Cedente.DigitoCodigoCedente;
    ANossoNumero = Z(c.CodigoAgencia, 4) + u'/' + Z(ATitulo.Carteira, 3) + u'/' + Z(ATitulo.NossoNumero, 10) +
                   u'-' + CalcularDigitoNossoNumero(ATitulo);
    ACarteira = Z(ATitulo.Carteira, 3);
    AEspecieDocumento = QStringLiteral("DM");
    AUsoBanco = c.UsoBanco;
}

// This bank has no remittance or return files.
bool TBolBanco224::GerarRemessa(TBolCobranca&, QStringList&)
{
    return false;
}

bool TBolBanco224::LerRetorno(TBolCobranca&, const QStringList&)
{
    return false;
}

} // namespace slip
