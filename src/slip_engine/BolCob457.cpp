#include "BolCob457.h"

#include "BolCob329.h"
#include "bol_campos.h"

namespace slip {

using namespace campos;

QString TBolBanco457::GetNomeBanco()
{
    return QStringLiteral("UY3");
}

// Digit and free field follow bank 329.
QString TBolBanco457::CalcularDigitoNossoNumero(const TBolTitulo& ATitulo)
{
    return TBolBanco329::CalcularDigitoNossoNumero(ATitulo);
}

QString TBolBanco457::GetCampoLivreCodigoBarra(const TBolTitulo& ATitulo)
{
    return TBolBanco329::GetCampoLivreCodigoBarra(ATitulo);
}

void TBolBanco457::FormatarBoleto(const TBolTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                  QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                                  QString& AUsoBanco)
{
    const TBolContaBancaria& c = conta(ATitulo);
    const TBolCedente& cedente = ATitulo.Cedente;
    AAgenciaCodigoCedente = Z(Ag(c), 4) + u'-' + c.DigitoAgencia + u'/' +
                            Z(cedente.CodigoCedente, larguraCedente(cedente.CodigoCedente)) + u'-' +
                            cedente.DigitoCodigoCedente;
    ANossoNumero = Z(Cart(ATitulo), 2) + u'/' + Z(NN(ATitulo), 11) + u'-' +
                   CalcularDigitoNossoNumero(ATitulo);
    ACarteira = Z(Cart(ATitulo), 2);
    AEspecieDocumento = QStringLiteral("DM");
    AUsoBanco = c.UsoBanco;
}

// This bank has no remittance or return files.
bool TBolBanco457::GerarRemessa(TBolCobranca&, QStringList&)
{
    return false;
}

bool TBolBanco457::LerRetorno(TBolCobranca&, const QStringList&)
{
    return false;
}

} // namespace slip
