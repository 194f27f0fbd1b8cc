#include "BolCob329.h"

#include "bol_campos.h"

namespace slip {

using namespace campos;

QString TBolBanco329::GetNomeBanco()
{
    return QStringLiteral("QI SCD");
}

QString TBolBanco329::CalcularDigitoNossoNumero(const TBolTitulo& ATitulo)
{
    return regraP(Z(Cart(ATitulo), 2) + Z(NN(ATitulo), 11));
}

QString TBolBanco329::GetCampoLivreCodigoBarra(const TBolTitulo& ATitulo)
{
    const TBolContaBancaria& c = conta(ATitulo);
    return Z(Ag(c), 4) + Z(Cart(ATitulo), 2) + Z(NN(ATitulo), 11) + Z(Cta(c), 7) +
           u'0';
}

void TBolBanco329::FormatarBoleto(const TBolTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                  QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                                  QString& AUsoBanco)
{
    const TBolContaBancaria& c = conta(ATitulo);
    const TBolCedente& cedente = ATitulo.Cedente;
    AAgenciaCodigoCedente = Z(Ag(c), 4) + u'/' +
                            Z(cedente.CodigoCedente, larguraCedente(cedente.CodigoCedente)) + u'-' +
                            cedente.DigitoCodigoCedente;
    ANossoNumero = Z(ATitulo.NossoNumero.left(11), 11) + u'-' + CalcularDigitoNossoNumero(ATitulo);
    ACarteira = Z(Cart(ATitulo), 3);
    AEspecieDocumento = QStringLiteral("DM");
    if (!emBranco(c.UsoBanco))
        AUsoBanco = Z(c.UsoBanco, 7);
}

// This bank has no remittance or return files.
bool TBolBanco329::GerarRemessa(TBolCobranca&, QStringList&)
{
    return false;
}

bool TBolBanco329::LerRetorno(TBolCobranca&, const QStringList&)
{
    return false;
}

} // namespace slip
