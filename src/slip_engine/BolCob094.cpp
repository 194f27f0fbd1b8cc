#include "BolCob094.h"

#include "bol_campos.h"

namespace slip {

using namespace campos;

QString TBolBanco094::GetNomeBanco()
{
    return QStringLiteral("Banco FINAXIS");
}

QString TBolBanco094::CalcularDigitoNossoNumero(const TBolTitulo& ATitulo)
{
    return regraP(Z(Cart(ATitulo), 2) + Z(NN(ATitulo), 10));
}

QString TBolBanco094::GetCampoLivreCodigoBarra(const TBolTitulo& ATitulo)
{
    return Z(Ced(ATitulo), 12) + Z(NN(ATitulo), 10) + Z(Cart(ATitulo), 2) + u'3';
}

void TBolBanco094::FormatarBoleto(const TBolTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                  QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                                  QString& AUsoBanco)
{
    const TBolContaBancaria& c = conta(ATitulo);
    const TBolCedente& cedente = ATitulo.Cedente;
    AAgenciaCodigoCedente = Z(Ag(c), 4) + u'-' + c.DigitoAgencia + u'/' +
                            Z(cedente.CodigoCedente, larguraCedente(cedente.CodigoCedente)) + u'-' +
                            cedente.DigitoCodigoCedente;
    ANossoNumero = Z(ATitulo.NossoNumero.left(10), 10) + u'-' + CalcularDigitoNossoNumero(ATitulo);
    ACarteira = Z(Cart(ATitulo), 2);
    AEspecieDocumento = QStringLiteral("DM");
    if (!emBranco(c.UsoBanco))
        AUsoBanco = Z(c.UsoBanco, 7);
}

// This bank has no remittance or return files.
bool TBolBanco094::GerarRemessa(TBolCobranca&, QStringList&)
{
    return false;
}

bool TBolBanco094::LerRetorno(TBolCobranca&, const QStringList&)
{
    return false;
}

} // namespace slip
