#pragma once

#include <QHash>
#include <QString>
#include <optional>

class QSettings;

// The NFC-e's QR code (model 65, QR code version 2): the state's consultation address followed by
// "?p=" and the parameters, hashed with the emitter's security code (CSC) so that the state can
// tell the code was made by its emitter. It travels in infNFeSupl, outside the signed part, with
// the state's address of the consultation by access key.
namespace kit::nfce {

inline constexpr int kVersaoQrCode = 2;

// A state's consultation addresses: by QR code, and by access key (printed on the DANFE NFC-e).
struct EnderecosConsulta
{
    QString qrCode;
    QString urlChave;
};

// The addresses the state publishes for the environment (1 production, 2 homologation); none for
// a state whose addresses the kit does not carry.
std::optional<EnderecosConsulta> enderecosPublicados(const QString& uf, int tpAmb);

// The addresses an installation names in the kit's settings, by state and environment, where a
// state publishes others or the kit carries none: sections [NFCe-Producao] and [NFCe-Homologacao],
// keys QrCode_<UF> and UrlChave_<UF>.
class EnderecosNFCe
{
public:
    void ler(QSettings& configuracao);
    // The installation's addresses of the state, else the published ones.
    std::optional<EnderecosConsulta> enderecos(const QString& uf, int tpAmb) const;

private:
    QHash<QString, EnderecosConsulta> m_configurados; // "<UF>|<tpAmb>"
};

// The emitter's security code as the state registered it: its id (digits) and the code itself (a
// secret shared with the state, never shown).
struct Csc
{
    QString id;
    QString codigo;
};

// SHA-1 of the parameters followed directly by the CSC, in hexadecimal capitals (40 characters).
QString hashQrCode(const QString& parametros, const QString& csc);

// What a note gives its QR code.
struct DadosNota
{
    QString chave;
    int tpAmb = 2;
    int tpEmis = 1;
    QString dhEmi;        // the issue date-time as written
    QString vNF;          // the note's total as written
    QString digestValue;  // the signature's DigestValue (Base64) as written
};

// The QR code's text: online "<url>?p=<key>|2|<tpAmb>|<id>|<hash>"; in offline contingency (tpEmis
// 9) "<url>?p=<key>|2|<tpAmb>|<day of issue>|<vNF>|<DigestValue in hexadecimal>|<id>|<hash>". The
// id goes without its leading zeros.
QString textoQrCode(const QString& urlQrCode, const DadosNota& nota, const Csc& csc);

// Every NFC-e (model 65) of a signed batch gets its infNFeSupl (qrCode and urlChave) after its
// infNFe, outside the signed part, which stays byte for byte as it was signed; a group already
// there is replaced. Model-55 notes are left as they are. Raises ErroKit when an NFC-e's emitter
// has no CSC or its state no address.
QString incluirQrCode(const QString& loteAssinado, const Csc& csc, const EnderecosNFCe& enderecos);

} // namespace kit::nfce
